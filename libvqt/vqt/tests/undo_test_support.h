// Helpers of the undo tests: commands that record what they did, and a catcher of warnings.
#pragma once

#include "libvqt/vqtcore/undo_command.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <set>
#include <vector>

namespace undotest {

// The state the commands change: the numbers of the applied changes, and a log of "+name" and
// "-name" entries, one per change applied or reverted.
struct Document {
    std::set<int> applied;
    QStringList log;
    int liveCommands = 0; // commands of this document not yet deleted, markers included
};

// One change, or several after merging. It accepts a merge from a newer command of its own
// class when it was itself created mergeable; it then takes over the newer one's changes and cost.
class RecordingCommand : public QtCommand
{
public:
    RecordingCommand(Document& document, int id, const QString& name, const QString& description,
        bool mergeable = false, unsigned cost = 0)
        : QtCommand(description, mergeable)
        , document_(document)
        , changes_ { { id, name } }
        , cost_(cost)
    {
        ++document_.liveCommands;
    }
    ~RecordingCommand() override { --document_.liveCommands; }

    void redo() override
    {
        for (const Change& change : changes_) {
            document_.applied.insert(change.id);
            document_.log.append("+" + change.name);
        }
    }
    void undo() override
    {
        for (auto it = changes_.rbegin(); it != changes_.rend(); ++it) {
            document_.applied.erase(it->id);
            document_.log.append("-" + it->name);
        }
    }
    unsigned cost() const override { return cost_; }
    bool mergeWith(QtCommand* newer) override
    {
        if (!isMergeable())
            return false;
        auto* other = static_cast<RecordingCommand*>(newer);
        changes_.insert(changes_.end(), other->changes_.begin(), other->changes_.end());
        cost_ += other->cost_;
        return true;
    }

private:
    struct Change {
        int id;
        QString name;
    };
    Document& document_;
    std::vector<Change> changes_;
    unsigned cost_;
};

// A command of another class: never merged with a RecordingCommand.
class OtherRecordingCommand : public RecordingCommand
{
public:
    using RecordingCommand::RecordingCommand;
};

// A macro marker that counts itself among the document's live commands.
class CountedMarker : public QtCommand
{
public:
    CountedMarker(Document& document, Type type, const QString& description)
        : QtCommand(type, description)
        , document_(document)
    {
        ++document_.liveCommands;
    }
    ~CountedMarker() override { --document_.liveCommands; }

private:
    Document& document_;
};

// A document of one number that tells a listener about every change, for the widget tests.
struct ValueDocument {
    int value = 0;
    std::function<void(int)> changed;

    void set(int newValue)
    {
        value = newValue;
        if (changed)
            changed(newValue);
    }
};

// Sets the number; undo brings back the number it replaced.
class SetValueCommand : public QtCommand
{
public:
    SetValueCommand(ValueDocument& document, int value, const QString& description)
        : QtCommand(description)
        , document_(document)
        , old_(document.value)
        , new_(value)
    {
    }
    void redo() override { document_.set(new_); }
    void undo() override { document_.set(old_); }

private:
    ValueDocument& document_;
    int old_;
    int new_;
};

} // namespace undotest
