// VqtBackground: what the main window shows while there is nothing to work on. One large caption,
// centred, in the largest point size at which it fits the widget whole (refitted when the widget or
// the text changes); where one line would be smaller than the application's own text, the caption
// is wrapped into lines instead. A double click opens the address set with setUrl through the help
// service. GUI thread only.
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
    // True while the caption is shown wrapped into lines.
    bool wrapsText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refit(const QSize& room);

    struct Private;
    Private* d;
};
