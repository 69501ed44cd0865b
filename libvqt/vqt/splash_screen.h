// The splash screen: a picture from the language folders shown while the main window is built,
// kept up for a given time or until the user clicks it. It is active only when preference 4
// ("/ShowSplash") is on and the picture is found; an inactive splash screen does nothing at all.
// GUI thread only.
#pragma once

#include <QImage>
#include <QTimer>
#include <QWidget>

class VqtSplashScreen : public QWidget
{
    Q_OBJECT

public:
    explicit VqtSplashScreen(const QString& pictureName);
    ~VqtSplashScreen() override;

    bool isActive() const;
    bool isClosed() const;
    // Shows the picture and closes (hides) the splash screen after ms milliseconds.
    void showFor(int ms);
    // Processes events until the display time is over, the user clicked, or the main window, shown
    // when finish began, has closed; then hides. Returns at once when the splash screen is
    // inactive or was never shown.
    void finish(QWidget* mainWindow);

public slots:
    void onClose();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool active_ = false;
    bool closed_ = false;
    bool shown_ = false;
    QImage picture_;
    QTimer timer_;
};
