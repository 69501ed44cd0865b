// VqtMenuBuilder: named menu descriptions (a title and a list of entry names) and named actions or
// action groups, from which menu bars and popup menus are filled. An entry names an action, an
// action group (all its actions), another menu (a sub-menu, created and filled once and inserted
// wherever it is named again) or the separator Vqt::separatorName(). Names are 8-bit strings that
// are not copied; the first record of a name wins. Popup menus belong to the parent widget given
// to fill. GUI thread only.
#pragma once

#include <QString>

#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class VqtAction;

class VqtMenuBuilder
{
public:
    VqtMenuBuilder();
    virtual ~VqtMenuBuilder();
    VqtMenuBuilder(const VqtMenuBuilder&) = delete;
    VqtMenuBuilder& operator=(const VqtMenuBuilder&) = delete;

    void addMenu(const QString& title, const char* name, int count, const char* const* entries);

    virtual void addNamedAction(const char* name, QAction* action);
    virtual void addNamedAction(const char* name, QActionGroup* group);
    // Under the action's own name.
    virtual void addAction(VqtAction* action);
    // The action of the first action record of that name, or null (also for a group).
    virtual QAction* action(const char* name);
    // Fills a menu bar or popup menu from the first record of that name; new popup menus get
    // parent as their parent.
    virtual void fill(QWidget* container, QWidget* parent, const char* name);
    // The popup of the first menu record of that name; null before its first fill.
    virtual QMenu* popupMenu(const char* name);

private:
    struct Record;
    Record* find(const char* name);
    void fillFrom(QWidget* container, QWidget* parent, Record& record);

    std::vector<Record*> records_;
};

namespace Vqt {

// The entry name that stands for a separator: "action-separator".
const char* separatorName();

} // namespace Vqt
