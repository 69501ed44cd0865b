// VqtBackground: what the main window shows while there is nothing to work on. One large caption,
// centred, whose point size follows the widget's width; a double click opens the address set with
// setUrl through the help service. GUI thread only.
#pragma once

#include <QWidget>

class VqtBackground : public QWidget
{
    Q_OBJECT

public:
    explicit VqtBackground(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtBackground() override;

    void setText(const QString& text);
    QString text() const;
    void setUrl(const QString& url);
    QString url() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refitFont(int width);

    struct Private;
    Private* d;
};
