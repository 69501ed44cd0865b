// VqtButtonPair: the accept and reject push buttons of the dialogs' forms, side by side ("b_accept"
// on the left, the default button, and "b_reject"). The forms set their texts through the
// properties acceptText and rejectText. GUI thread only.
#pragma once

#include <QWidget>

class QPushButton;

class VqtButtonPair : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString acceptText READ acceptText WRITE setAcceptText)
    Q_PROPERTY(QString rejectText READ rejectText WRITE setRejectText)

public:
    explicit VqtButtonPair(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtButtonPair() override;

    QString acceptText() const;
    void setAcceptText(const QString& text);
    QString rejectText() const;
    void setRejectText(const QString& text);

    void setAcceptVisible(bool visible);
    void setRejectVisible(bool visible);
    void setButtonsEnabled(bool acceptEnabled, bool rejectEnabled);

signals:
    void accepted();
    void rejected();

private slots:
    void accept();
    void reject();

private:
    QPushButton* accept_;
    QPushButton* reject_;
};
