// The bare frame of the magnifier: a tool window that stays on top of the other windows and never
// erases its background. popupAt() shows it centred on a screen point, kept on the desktop.
// GUI thread only.
#pragma once

#include <QFrame>

class VqtPopupWgt : public QFrame
{
    Q_OBJECT

public:
    explicit VqtPopupWgt(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtPopupWgt() override;

    void popupAt(int x, int y);
};
