// VqtAction: a command of the user interface made by name. Its texts and accelerator come from
// the keys "ACN_" + name + ":TTT" (tool tip), ":MIT" (menu text), ":WTT" (what's-this text) and
// ":HKEY" (accelerator, a portable key sequence such as "Ctrl+O"); its icon is completed with
// generated disabled and active pictures; its enabled state can follow a boolean signal; and its
// what's-this text is also attached to the popup menus and tool-bar buttons that show it, so that
// links in it open the help from there.
//
// Add the action to menus and tool bars with addTo, so that its what's-this text follows it.
// GUI thread only.
#pragma once

#include <QAction>
#include <QByteArray>
#include <QIcon>
#include <QKeySequence>
#include <QList>
#include <QPointer>

struct VykImage;

class VqtAction : public QAction
{
    Q_OBJECT

public:
    // Texts and accelerator from the keys of the name.
    VqtAction(const char* name, QObject* parent, const char* objectName = nullptr);
    VqtAction(const char* name, const QString& text, const QIcon& icon, const QString& menuText,
        const QKeySequence& accel, QObject* parent, const char* objectName = nullptr, bool toggle = false);
    VqtAction(const char* name, const QString& text, const QString& menuText, const QKeySequence& accel,
        QObject* parent, const char* objectName = nullptr, bool toggle = false);
    ~VqtAction() override;

    // The name given at construction, without prefix.
    const char* actionName() const;

    // Sets a completed copy of the icon.
    void setIconSet(const QIcon& icon);
    void setPixmap(const QPixmap& pixmap);
    void setImage(const VykImage* image);

    // Text setters that keep the attached what's-this texts current.
    void setMenuText(const QString& text);
    void setToolTip(const QString& text);
    void setStatusTip(const QString& text);
    // Nothing happens when the text equals the current one.
    void setWhatsThis(const QString& text);
    void setAccel(const QKeySequence& accel);
    void setToggleAction(bool toggle);

    // Adds the action to a menu, menu bar, tool bar or other widget; a menu or the tool button
    // made for the action gets its what's-this text. True when the action was added.
    bool addTo(QWidget* container);
    bool removeFrom(QWidget* container);

    // Connects triggered() to the receiver's member (a SLOT() or SIGNAL() signature).
    void connectActivated(QObject* receiver, const char* member);
    // Connects the sender's one-bool signal (a SIGNAL() signature) to setEnabled(bool) and sets the
    // enabled state to initial now.
    void setEnabledBy(QObject* sender, const char* signal, bool initial);

    // The widgets that carry this action's what's-this text (destroyed ones drop out at the next
    // refresh).
    QList<QWidget*> attachedWidgets() const;

private:
    void initName(const char* name, const char* objectName);
    void attach(QWidget* widget);
    void refresh();
    void followChanges();

    QByteArray name_;
    QList<QPointer<QWidget>> attached_;
    QString attachedText_;
};
