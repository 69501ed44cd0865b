/*
 * Tests QtUndoStack three ways: scripted sequences whose final log, descriptions, stored command
 * count, signals, clean state and warnings must match a table; direct checks of the command lists,
 * the applied-command index and command deletion; and a randomised run that repeats each operation
 * on a reference Model and compares the two after every step. The Model puts the rules in one
 * place: a push drops undone steps, silent steps travel with the next described one, a macro is
 * one step, mergeable commands fold into an accepting older one of the same class, and cost and
 * count limits trim the oldest steps. Limits are process-wide, so every test that sets them
 * restores them through LimitScope.
 */
#include "libvqt/vqtcore/undo_stack.h"

#include "libvqt/vqtcore/undo_command.h"
#include "undo_test_support.h"
#include "vqt_test_support.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <random>

namespace {

using undotest::CountedMarker;
using undotest::Document;
using undotest::OtherRecordingCommand;
using undotest::RecordingCommand;
using vqt_test::WarningCatcher;

// Restores the process-wide limits when a test ends.
class LimitScope
{
public:
    LimitScope(unsigned costLimit, unsigned countLimit) { QtUndoStack::setLimits(costLimit, countLimit); }
    // Limits are static, so they must be reset even when a test fails; 0 and 0 is what the Model
    // treats as no limits.
    ~LimitScope() { QtUndoStack::setLimits(0, 0); }
};

// Runs a script of space-separated operations on a stack:
//   A      push a command named and described "A"     a   push a silent command named "a"
//   A~     ... mergeable                              A^  ... of another class
//   A=5    ... of cost 5                              {M  push a macro begin described "M"
//   {      ... a silent macro begin                   }   push a macro end
//   <      undo          >  redo          !  setClean          #  clear          /  dropRedo
struct ScriptRun {
    Document document;
    QtUndoStack stack;
    // Counts commandExecuted() signals; cleanSignals keeps each cleanChanged() value as "1" or
    // "0", in order.
    int executed = 0;
    QStringList cleanSignals;
    // Each pushed command gets a new id, so every change in the log and the document is distinct.
    int nextId = 1;

    ScriptRun()
    {
        QObject::connect(&stack, &QtUndoStack::commandExecuted, [this] { ++executed; });
        QObject::connect(&stack, &QtUndoStack::cleanChanged,
            [this](bool clean) { cleanSignals.append(clean ? "1" : "0"); });
    }

    void run(const QString& script)
    {
        for (const QString& token : script.split(' ', Qt::SkipEmptyParts))
            step(token);
    }

    // Suffixes are stripped from the end in the order =cost, ^, ~, so a token is written
    // name~^=cost: "B~^=5" gives cost 5, the other class, mergeable, name "B".
    void step(QString token)
    {
        if (token == "<")
            return stack.undo();
        if (token == ">")
            return stack.redo();
        if (token == "!")
            return stack.setClean();
        if (token == "#")
            return stack.clear();
        if (token == "/")
            return stack.dropRedo();
        // Markers are matched before any command parsing, so "{M" and "}" are never read as
        // command names.
        if (token == "}")
            return stack.push(new CountedMarker(document, QtCommand::MacroEnd, {}));
        if (token.startsWith('{'))
            return stack.push(new CountedMarker(document, QtCommand::MacroBegin, token.mid(1)));
        unsigned cost = 0;
        if (const int at = token.indexOf('='); at >= 0) {
            cost = token.mid(at + 1).toUInt();
            token.truncate(at);
        }
        const bool other = token.endsWith('^');
        if (other)
            token.chop(1);
        const bool mergeable = token.endsWith('~');
        if (mergeable)
            token.chop(1);
        // A name starting with an upper-case letter is also the description; a lower-case one
        // leaves it null, so the command is silent.
        const QString description = token[0].isUpper() ? token : QString();
        if (other)
            stack.push(new OtherRecordingCommand(document, nextId++, token, description, mergeable, cost));
        else
            stack.push(new RecordingCommand(document, nextId++, token, description, mergeable, cost));
    }
};

struct ScriptCase {
    const char* name;
    unsigned costLimit;
    unsigned countLimit;
    QString script;
    QString log; // the commands' changes, in order
    QString undoDescription; // "-" for a null text
    QString redoDescription;
    int stored;
    int executed; // commandExecuted() signals
    QString cleanSignals; // values of cleanChanged(), in order
    bool clean;
    QString warnings;
};

// Lets gtest print a failing case by its name instead of as raw bytes.
void PrintTo(const ScriptCase& c, std::ostream* out)
{
    *out << c.name;
}

QString orNull(const QString& text)
{
    // QString compares null and empty as equal, so null is mapped to "-" to keep the two apart in
    // the expectations.
    return text.isNull() ? QStringLiteral("-") : text;
}

QString repeated(const QString& token, int times)
{
    QStringList tokens;
    for (int i = 0; i < times; ++i)
        tokens.append(token);
    return tokens.join(' ');
}

class UndoStackScript : public testing::TestWithParam<ScriptCase>
{
};

TEST_P(UndoStackScript, EndsInTheExpectedState)
{
    const ScriptCase& c = GetParam();
    // Set before the stack exists and restored only after the run is deleted below.
    const LimitScope limits(c.costLimit, c.countLimit);
    WarningCatcher catcher;
    auto* run = new ScriptRun;
    run->run(c.script);

    EXPECT_EQ(run->document.log.join(' '), c.log);
    EXPECT_EQ(orNull(run->stack.undoDescription()), c.undoDescription);
    EXPECT_EQ(orNull(run->stack.redoDescription()), c.redoDescription);
    EXPECT_EQ(run->document.liveCommands, c.stored);
    EXPECT_EQ(run->executed, c.executed);
    EXPECT_EQ(run->cleanSignals.join(' '), c.cleanSignals);
    EXPECT_EQ(run->stack.isClean(), c.clean);
    EXPECT_EQ(catcher.warnings.join('|'), c.warnings);
    delete run;
}

const QString kCantUndo = "QtUndoStack::undo(): can't undo";
const QString kCantRedo = "QtUndoStack::redo(): can't redo";
const QString kStrayEnd = "QtUndoStack::push(): MacroEnd without MacroBegin";

// Worked cases: CostLimitDropsTheOldest pushes costs 4, 4, 4 under a limit of 10; C would make 12,
// so A is dropped and the third undo fails. CountLimitKeepsOneMore keeps 129 of 130 commands under
// a limit of 128, since trimming happens before each push. TooCostlyAlone applies C of cost 11
// without storing it, yet still drops the undone B first.
INSTANTIATE_TEST_SUITE_P(Sequences, UndoStackScript,
    testing::Values(
        ScriptCase { "UndoThenRedo", 0, 0, "A < >", "+A -A +A", "A", "-", 1, 3, "0 1 0", false, "" },
        ScriptCase { "UndoToNothingLeavesNoUndo", 0, 0, "A B < < <", "+A +B -B -A", "-", "A", 2, 4, "0 1",
            true, kCantUndo },
        ScriptCase { "RedoAtTheTop", 0, 0, "A >", "+A", "A", "-", 1, 1, "0", false, kCantRedo },
        ScriptCase {
            "PushDropsTheUndone", 0, 0, "A B C < < D", "+A +B +C -C -B +D", "D", "-", 2, 6, "0", false, "" },
        ScriptCase { "PushAfterUndoingEverything", 0, 0, "A B < < C", "+A +B -B -A +C", "C", "-", 1, 5,
            "0 1 0", false, "" },
        ScriptCase { "CountLimitKeepsOneMore", 0, 128, repeated("X", 130), repeated("+X", 130), "X", "-", 129,
            130, "0", false, "" },
        ScriptCase { "CostLimitDropsTheOldest", 10, 0, "A=4 B=4 C=4 < < <", "+A +B +C -C -B", "-", "B", 2, 5,
            "0", false, kCantUndo },
        // Applied, never stored; the earlier history stays, the undone one goes.
        ScriptCase { "TooCostlyAlone", 10, 0, "A=4 B=4 < C=11 < <", "+A +B -B +C -A", "-", "A", 1, 4, "0",
            false, kCantUndo },
        // ... and the unrecorded change is never reported as saved.
        ScriptCase { "TooCostlyAloneMakesUnclean", 10, 0, "A=4 ! C=11 < >", "+A +C -A +A", "A", "-", 1, 3,
            "0 1 0", false, "" },
        ScriptCase {
            "MergeKeepsOneCommand", 0, 0, "A~ B~ <", "+A +B -B -A", "-", "A", 1, 3, "0 1", true, "" },
        ScriptCase {
            "MergeNeedsTheOlderToAccept", 0, 0, "A B~ <", "+A +B -B", "A", "B", 2, 3, "0", false, "" },
        ScriptCase { "MergeNeedsTheSameClass", 0, 0, "A~ B~^ <", "+A +B -B", "A", "B", 2, 3, "0", false, "" },
        ScriptCase { "MergeNeedsACurrentCommand", 0, 0, "A~ < B~ <", "+A -A +B -B", "-", "B", 1, 4, "0 1 0",
            false, "" },
        ScriptCase { "SilentGoesWithTheNext", 0, 0, "e P < >", "+e +P -P -e +e +P", "P", "-", 2, 6, "0 1 0",
            false, "" },
        ScriptCase { "SilentBeforeUndo", 0, 0, "e P <", "+e +P -P -e", "-", "P", 2, 4, "0 1", true, "" },
        ScriptCase { "SilentPushedLast", 0, 0, "P e <", "+P +e -e", "P", "-", 2, 3, "0", false, "" },
        ScriptCase { "MacroIsOneStep", 0, 0, "{M A B } <", "+A +B -B -A", "-", "M", 4, 2, "0 1", true, "" },
        ScriptCase {
            "MacroRedone", 0, 0, "{M A B } < >", "+A +B -B -A +A +B", "M", "-", 4, 3, "0 1 0", false, "" },
        ScriptCase { "NestedMacros", 0, 0, "X {M A {N B } C } < <", "+X +A +B +C -C -B -A -X", "-", "X", 8, 4,
            "0 1", true, "" },
        ScriptCase { "MacroOfMarkersOnly", 0, 0, "X {M } <", "+X", "X", "M", 3, 2, "0", false, "" },
        ScriptCase {
            "OpenMacroBlocksUndo", 0, 0, "X {M A <", "+X +A", "-", "-", 3, 1, "0", false, kCantUndo },
        ScriptCase { "StrayMacroEnd", 0, 0, "}", "", "-", "-", 0, 0, "", true, kStrayEnd },
        ScriptCase { "CleanAgainAfterUndo", 0, 0, "! A <", "+A -A", "-", "A", 1, 2, "0 1", true, "" },
        // Branching off the marked position gives the mark up.
        ScriptCase { "BranchFromTheMark", 0, 0, "X ! A < B <", "+X +A -A +B -B", "X", "B", 2, 5, "0 1 0 1 0",
            false, "" },
        ScriptCase { "ClearMakesClean", 0, 0, "A ! B #", "+A +B", "-", "-", 0, 2, "0 1 0 1", true, "" },
        ScriptCase {
            "MergeIntoTheMarkedCommand", 0, 0, "A~ ! B~", "+A +B", "A", "-", 1, 2, "0 1 0", false, "" },
        // A cost trim that deletes the merge target leaves nothing to merge into.
        ScriptCase {
            "TrimRemovesTheMergeTarget", 10, 0, "A~=6 B~=6 <", "+A +B -B", "-", "B", 1, 3, "0", false, "" },
        // The state before the oldest kept step is not the state the stack started in.
        ScriptCase {
            "TrimmedHistoryIsNotClean", 0, 1, "A B C < <", "+A +B +C -C -B", "-", "B", 2, 5, "0", false, "" },
        ScriptCase { "MarkOnATrimmedCommandStillHolds", 0, 1, "A ! B C < <", "+A +B +C -C -B", "-", "B", 2, 5,
            "0 1 0 1", true, "" },
        // Trims drop whole macros ...
        ScriptCase { "TrimDropsAWholeMacro", 0, 4, "A {M B } C D E < < < <", "+A +B +C +D +E -E -D -C", "-",
            "C", 3, 8, "0", false, kCantUndo },
        // ... never the open one; a macro that alone exceeds the limit goes when it closes.
        ScriptCase { "OpenMacroIsNotTrimmed", 0, 2, "X {M A B C } <", "+X +A +B +C", "-", "-", 0, 2, "0",
            false, kCantUndo },
        ScriptCase { "MacroOverTheCostLimit", 10, 0, "X=2 {M A=6 B=6 } <", "+X +A +B", "-", "-", 0, 2, "0",
            false, kCantUndo },
        // A change taken back for good: the undone steps go, silent ones and macros with them, and
        // nothing redoes them; the position and its mark stay.
        ScriptCase { "DropRedoForgetsTheUndone", 0, 0, "A e P {M B } < < / >", "+A +e +P +B -B -P -e", "A",
            "-", 1, 7, "0", false, kCantRedo },
        ScriptCase { "DropRedoKeepsTheMarkOfThePosition", 0, 0, "A ! B < / C <", "+A +B -B +C -C", "A", "C",
            2, 5, "0 1 0 1 0 1", true, "" },
        ScriptCase { "DropRedoWithNothingUndone", 0, 0, "A / <", "+A -A", "-", "A", 1, 2, "0 1", true, "" }),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

// Pushes A, a silent s, a macro M holding B, and C, then undoes C: lists and descriptions show
// only described steps, with a macro shown as its begin marker, while appliedCommand counts every
// stored item.
TEST(UndoStack, DescriptionsAndCommandListsSkipSilentStepsAndMacroInsides)
{
    Document document;
    QtUndoStack stack;
    int id = 0;
    stack.push(new RecordingCommand(document, ++id, "A", "A"));
    stack.push(new RecordingCommand(document, ++id, "s", ""));
    stack.push(new CountedMarker(document, QtCommand::MacroBegin, "M"));
    stack.push(new RecordingCommand(document, ++id, "B", "B"));
    stack.push(new CountedMarker(document, QtCommand::MacroEnd, "ignored"));
    stack.push(new RecordingCommand(document, ++id, "C", "C"));
    stack.undo();

    auto descriptions = [](const QList<QtCommand*>& commands) {
        QStringList texts;
        for (QtCommand* command : commands)
            texts.append(command->description());
        return texts.join(' ');
    };
    EXPECT_EQ(descriptions(stack.undoCommands()), "A M");
    EXPECT_EQ(descriptions(stack.redoCommands()), "C");
    EXPECT_TRUE(stack.undoCommands().last()->isMacroBegin());
    EXPECT_EQ(stack.undoDescription(), "M");
    EXPECT_EQ(stack.redoDescription(), "C");
    // Below the newest applied command, silent ones and markers count as they stand.
    EXPECT_EQ(stack.appliedCommand(0), stack.currentCommand());
    EXPECT_TRUE(stack.appliedCommand(0)->isMacroEnd());
    EXPECT_EQ(stack.appliedCommand(1)->description(), "B");
    EXPECT_EQ(stack.appliedCommand(3)->description(), "");
    EXPECT_EQ(stack.appliedCommand(4)->description(), "A");
    // Index 2 is the begin marker of M; past the five stored items, and below zero, the result is
    // null.
    EXPECT_EQ(stack.appliedCommand(5), nullptr);
    EXPECT_EQ(stack.appliedCommand(-1), nullptr);

    // The end marker carries its macro's description.
    stack.undo();
    EXPECT_EQ(descriptions(stack.redoCommands()), "M C");
    EXPECT_EQ(stack.undoDescription(), "A");
    EXPECT_EQ(document.log.join(' '), "+A +s +B +C -C -B -s");
}

TEST(UndoStack, DestructionDeletesEveryCommand)
{
    Document document;
    auto* stack = new QtUndoStack;
    stack->push(new RecordingCommand(document, 1, "A", "A"));
    stack->push(new RecordingCommand(document, 2, "B", "B"));
    stack->undo();
    stack->push(new CountedMarker(document, QtCommand::MacroBegin, "M"));
    // A, plus the open macro's begin marker; B was undone and then dropped by that push.
    EXPECT_EQ(document.liveCommands, 2);
    delete stack;
    EXPECT_EQ(document.liveCommands, 0);
}

// ---- Randomised comparison with a reference model ----

// What the model knows of a command that may absorb a newer one.
struct MergeTarget {
    // Whether the command is of the other class; a newer command merges only when this matches its
    // own.
    bool other;
    // The older command's own mergeable flag: it must accept, as well as the newer one ask.
    bool accepts;
};

// One undo step of the model: a command, or a closed macro with everything inside it.
struct Step {
    QString description;
    // Ids of every command in the step, merged ones included; undo removes them all from the
    // document and redo adds them back.
    std::set<int> changes;
    // Stored QtCommand objects, markers included; merged commands are not stored and add nothing.
    int commands = 0;
    std::uint64_t cost = 0;
    // False for a macro of markers only, whose undo and redo emit no commandExecuted().
    bool hasCommand = false;
    // Unset for a macro, so nothing merges into a closed macro.
    std::optional<MergeTarget> target; // set for a plain command
};

// The reference: the history as a list of steps, the applied ones first, and the open macro (the
// outermost with everything pushed since) kept aside until it closes.
struct Model {
    std::vector<Step> steps;
    // Steps before this index are applied, the rest are undone.
    size_t applied = 0;
    std::optional<Step> open;
    int openDepth = 0;
    // Reset by every marker, so a command never merges across a macro boundary.
    std::optional<MergeTarget> openTarget; // the open macro's last item, when it is a command
    std::set<int> document;
    // The document at the last setClean() or clear(); a clean stack must show exactly this.
    std::set<int> cleanDocument;
    unsigned costLimit = 0;
    unsigned countLimit = 0;
    int executed = 0;
    int warnings = 0;

    int stored() const
    {
        int n = open ? open->commands : 0;
        for (const Step& step : steps)
            n += step.commands;
        return n;
    }
    std::uint64_t totalCost() const
    {
        std::uint64_t sum = open ? open->cost : 0;
        for (const Step& step : steps)
            sum += step.cost;
        return sum;
    }
    // Nothing can be undone or redone while a macro is open.
    bool canUndo() const { return !open && applied > 0; }
    bool canRedo() const { return !open && applied < steps.size(); }

    // Only called after the undone steps were dropped, so the oldest step is always applied and
    // applied stays in range.
    bool dropOldest()
    {
        if (steps.empty())
            return false;
        steps.erase(steps.begin());
        --applied;
        return true;
    }

    void pushCommand(int id, const QString& description, bool mergeable, bool other, unsigned cost)
    {
        // The change happens even when the command then proves too costly to keep.
        document.insert(id);
        steps.resize(applied);
        // A single command over the cost limit is never stored and emits no commandExecuted(), yet
        // the undone steps above are already gone.
        if (costLimit != 0 && cost > costLimit)
            return;
        // Drops the oldest steps until the new cost fits; a trimmed-away last step leaves nothing
        // to merge into.
        if (costLimit != 0) {
            while (totalCost() + cost > costLimit && dropOldest()) { }
        }
        // Trims before adding, so the count can end one over: with a limit of 128, push 129 sees
        // 128 and adds; push 130 sees 129, drops one, adds, again 129.
        if (countLimit != 0) {
            while (stored() > int(countLimit) && dropOldest()) { }
        }
        std::optional<MergeTarget>* target = nullptr;
        Step* into = nullptr;
        if (open) {
            target = &openTarget;
            into = &*open;
        } else if (!steps.empty()) {
            target = &steps.back().target;
            into = &steps.back();
        }
        // Merging needs a mergeable new command and an accepting target of the same class; it adds
        // the change and cost to that step without storing a command.
        if (mergeable && target && *target && (*target)->other == other && (*target)->accepts) {
            into->changes.insert(id);
            into->cost += cost;
        } else if (open) {
            open->changes.insert(id);
            open->commands += 1;
            open->cost += cost;
            open->hasCommand = true;
            openTarget = MergeTarget { other, mergeable };
        } else {
            Step step;
            step.description = description;
            step.changes = { id };
            step.commands = 1;
            step.cost = cost;
            step.hasCommand = true;
            step.target = MergeTarget { other, mergeable };
            steps.push_back(step);
            applied = steps.size();
        }
        // Commands inside a macro are reported once, when the macro closes.
        if (!open)
            ++executed;
    }

    void pushMarker(bool begin, const QString& description)
    {
        // Markers too drop the undone steps and trim, but add no cost of their own.
        steps.resize(applied);
        if (costLimit != 0) {
            while (totalCost() > costLimit && dropOldest()) { }
        }
        if (countLimit != 0) {
            while (stored() > int(countLimit) && dropOldest()) { }
        }
        if (begin) {
            // Nested begins only deepen the open macro; the outermost begin's description names
            // the step.
            if (!open) {
                open = Step();
                open->description = description;
            }
            ++openDepth;
            open->commands += 1;
            openTarget.reset();
            return;
        }
        // A stray end is warned about and not stored.
        if (!open) {
            ++warnings;
            return;
        }
        open->commands += 1;
        openTarget.reset();
        if (--openDepth > 0)
            return;
        steps.push_back(*open);
        applied = steps.size();
        open.reset();
        // The closed macro is trimmed like a command, and if it alone exceeds a limit dropOldest
        // removes it too: with a count limit of 2, "X {M A B C }" stores nothing.
        while (((countLimit != 0 && stored() > int(countLimit) + 1)
                   || (costLimit != 0 && totalCost() > costLimit))
            && dropOldest()) { }
        // Reported even when the trim just removed the macro.
        ++executed;
    }

    void undo()
    {
        if (!canUndo()) {
            ++warnings;
            return;
        }
        // Undoes one step, then keeps undoing while the step below is silent: with e and P
        // applied, this undoes P and then e.
        do {
            const Step& step = steps[--applied];
            for (int id : step.changes)
                document.erase(id);
            executed += step.hasCommand;
        } while (applied > 0 && steps[applied - 1].description.isEmpty());
    }

    void redo()
    {
        if (!canRedo()) {
            ++warnings;
            return;
        }
        // Redoes silent steps until a described one is redone or none is left, the mirror of undo:
        // with e and P undone, this redoes e and then P.
        for (;;) {
            const Step& step = steps[applied++];
            document.insert(step.changes.begin(), step.changes.end());
            executed += step.hasCommand;
            if (!step.description.isEmpty() || applied == steps.size())
                break;
        }
    }

    void clear()
    {
        steps.clear();
        applied = 0;
        open.reset();
        openDepth = 0;
        openTarget.reset();
        // The stack counts as clean after a clear, with whatever the document then holds.
        cleanDocument = document;
    }

    // What undoCommands() and redoCommands() should list: described steps only, and nothing while
    // a macro is open.
    QStringList descriptions(size_t first, size_t last) const
    {
        QStringList texts;
        if (open)
            return texts;
        for (size_t i = first; i < last; ++i) {
            if (!steps[i].description.isEmpty())
                texts.append(steps[i].description);
        }
        return texts;
    }
    QString undoDescription() const
    {
        if (!canUndo())
            return QString();
        // The nearest described step below the position; null when every applied step is silent.
        for (size_t i = applied; i-- > 0;) {
            if (!steps[i].description.isEmpty())
                return steps[i].description;
        }
        return QString();
    }
    QString redoDescription() const
    {
        if (!canRedo())
            return QString();
        for (size_t i = applied; i < steps.size(); ++i) {
            if (!steps[i].description.isEmpty())
                return steps[i].description;
        }
        return QString();
    }
};

QStringList descriptionsOf(const QList<QtCommand*>& commands)
{
    QStringList texts;
    for (QtCommand* command : commands)
        texts.append(command->description());
    return texts;
}

// Compares the stack with the model after an operation; an empty text when they agree.
std::string compare(
    const QtUndoStack& stack, const Document& document, const Model& model, int executed, int warnings)
{
    // Quotes the joined list so that an empty list still shows in the message.
    auto text = [](const QStringList& list) { return "\"" + list.join(' ').toStdString() + "\""; };
    if (document.applied != model.document)
        return "document differs";
    if (stack.canUndo() != model.canUndo() || stack.canRedo() != model.canRedo())
        return "canUndo/canRedo differ";
    // Null and empty compare equal as QStrings, so nullness is checked on its own.
    if (stack.undoDescription() != model.undoDescription()
        || stack.undoDescription().isNull() != model.undoDescription().isNull())
        return "undo description " + stack.undoDescription().toStdString();
    if (stack.redoDescription() != model.redoDescription()
        || stack.redoDescription().isNull() != model.redoDescription().isNull())
        return "redo description " + stack.redoDescription().toStdString();
    const QStringList undoList = descriptionsOf(stack.undoCommands());
    if (undoList != model.descriptions(0, model.applied))
        return "undo commands " + text(undoList);
    const QStringList redoList = descriptionsOf(stack.redoCommands());
    if (redoList != model.descriptions(model.applied, model.steps.size()))
        return "redo commands " + text(redoList);
    if (document.liveCommands != model.stored())
        return "stored commands " + std::to_string(document.liveCommands) + ", expected "
            + std::to_string(model.stored());
    if (stack.totalCost() != model.totalCost())
        return "total cost " + std::to_string(stack.totalCost());
    if (executed != model.executed)
        return "commandExecuted() " + std::to_string(executed) + ", expected "
            + std::to_string(model.executed);
    if (warnings != model.warnings)
        return "warnings " + std::to_string(warnings);
    // Outside a macro the count may exceed its limit by one, the cost never.
    if (!model.open && model.countLimit != 0 && model.stored() > int(model.countLimit) + 1)
        return "over the count limit";
    if (!model.open && model.costLimit != 0 && stack.totalCost() > model.costLimit)
        return "over the cost limit";
    // One way only: the stack may be unclean in a saved state, but never clean in an unsaved one.
    if (stack.isClean() && document.applied != model.cleanDocument)
        return "clean in a state that was not saved";
    return {};
}

// Runs one seeded sequence; the text of the first disagreement, empty when there was none.
std::string runRandomSequence(std::uint32_t seed)
{
    std::mt19937 random(seed);
    // A number in [0, n) from the seeded generator, so a failing seed can be rerun.
    auto below = [&random](unsigned n) { return unsigned(random() % n); };

    Model model;
    // One sequence in three gets a cost limit of 1 to 40 and, independently, one in three a count
    // limit of 1 to 8.
    model.costLimit = below(3) == 0 ? 1 + below(40) : 0;
    model.countLimit = below(3) == 0 ? 1 + below(8) : 0;
    // Set before the stack is made and kept until it is gone.
    const LimitScope limits(model.costLimit, model.countLimit);

    Document document;
    QtUndoStack stack;
    int executed = 0;
    int cleanSignals = 0;
    // Value of the latest cleanChanged(), compared only when one was emitted.
    bool lastSignal = true;
    QObject::connect(&stack, &QtUndoStack::commandExecuted, [&executed] { ++executed; });
    QObject::connect(&stack, &QtUndoStack::cleanChanged, [&](bool clean) {
        ++cleanSignals;
        lastSignal = clean;
    });
    WarningCatcher catcher;
    bool wasClean = stack.isClean();
    int nextId = 1;
    // The empty name makes silent commands.
    const char* names[] = { "Paint", "Fill", "Move", "" };

    for (int op = 0; op < 80; ++op) {
        const int beforeSignals = cleanSignals;
        // Of 20 values, 9 push a command, 2 open a macro, 2 close one, 3 undo, 2 redo, and the
        // last two mark clean, except that 19 clears one time in three.
        const unsigned kind = below(20);
        std::string what;
        if (kind < 9) {
            const int id = nextId++;
            const QString description = names[below(4)];
            const bool mergeable = below(3) == 0;
            const bool other = below(4) == 0;
            // Usually cheap (0 to 2), but one push in four costs 0 to 15, so the cost limit is
            // reached now and then.
            const unsigned cost = below(4) == 0 ? below(16) : below(3);
            what = "push \"" + description.toStdString() + "\"" + (mergeable ? " mergeable" : "")
                + (other ? " other" : "") + " cost " + std::to_string(cost);
            // Model and stack get the same operation with the same id, so their documents can be
            // compared as sets of ids.
            model.pushCommand(id, description, mergeable, other, cost);
            if (other)
                stack.push(new OtherRecordingCommand(document, id, "c", description, mergeable, cost));
            else
                stack.push(new RecordingCommand(document, id, "c", description, mergeable, cost));
        } else if (kind < 11) {
            // One macro in four has a null description and behaves as a silent step.
            const QString description = below(4) == 0 ? QString() : QStringLiteral("Macro");
            what = "macro begin";
            model.pushMarker(true, description);
            stack.push(new CountedMarker(document, QtCommand::MacroBegin, description));
        } else if (kind < 13) {
            what = "macro end";
            model.pushMarker(false, {});
            stack.push(new CountedMarker(document, QtCommand::MacroEnd, {}));
        } else if (kind < 16) {
            what = "undo";
            model.undo();
            stack.undo();
        } else if (kind < 18) {
            what = "redo";
            model.redo();
            stack.redo();
        } else if (kind < 19 || below(3) != 0) {
            what = "set clean";
            model.cleanDocument = model.document;
            stack.setClean();
        } else {
            what = "clear";
            model.clear();
            stack.clear();
        }

        std::string failure = compare(stack, document, model, executed, int(catcher.warnings.size()));
        const bool clean = stack.isClean();
        // After setClean() or clear() the stack must be clean.
        if (failure.empty() && !clean && (what == "set clean" || what == "clear"))
            failure = "not clean after it";
        // When cleanness flips, exactly one cleanChanged() must carry the new value; when it does
        // not flip, none may come.
        if (failure.empty() && clean != wasClean
            && (cleanSignals != beforeSignals + 1 || lastSignal != clean))
            failure = "cleanChanged() not emitted once with the new state";
        if (failure.empty() && clean == wasClean && cleanSignals != beforeSignals)
            failure = "cleanChanged() without a change";
        if (!failure.empty()) {
            // The message carries the seed, limits and operation index needed to replay the
            // failure.
            return "seed " + std::to_string(seed) + ", limits " + std::to_string(model.costLimit) + "/"
                + std::to_string(model.countLimit) + ", operation " + std::to_string(op) + " (" + what
                + "): " + failure;
        }
        wasClean = clean;
    }
    return {};
}

TEST(UndoStack, RandomSequencesFollowTheReferenceModel)
{
    // Stops at the first failing seed, whose message names the operation.
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
        const std::string failure = runRandomSequence(seed);
        ASSERT_TRUE(failure.empty()) << failure;
    }
}

} // namespace
