// VqtColorButton: a small flat button showing a colour; a click opens the toolkit's colour dialog
// and a different valid choice is taken and announced by changed(). setColor changes the colour
// without a signal. GUI thread only.
#pragma once

#include <QColor>
#include <QPushButton>

class VqtColorButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit VqtColorButton(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtColorButton() override;

    QColor color() const;
    void setColor(const QColor& color);

signals:
    void changed(const QColor& color);

private slots:
    void change();

private:
    void showColor();

    QColor color_;
};
