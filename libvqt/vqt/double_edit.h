// VqtDoubleEdit: a spin box for floating-point values: a frameless line edit ("editor") with a
// validator ("validator", C locale, no limit on decimals) and a pair of step buttons
// ("controls"). The value is shown with six significant digits; text the user types is taken as
// soon as it parses and applied (shown again in the standard form) on Return, Tab, leaving or
// losing focus. setValue does not clamp; only the steps and the validator respect the bounds. The
// wheel steps once per 120 units of one notch, upwards when rolled away from the user.
// GUI thread only; the wheel's accumulator is shared by all double edits.
#pragma once

#include <QWidget>

class QLineEdit;

class VqtDoubleEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(double stepValue READ stepValue WRITE setStepValue)
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    explicit VqtDoubleEdit(QWidget* parent = nullptr, const char* name = nullptr);
    ~VqtDoubleEdit() override;

    double value() const;
    double minValue() const;
    double maxValue() const;
    double stepValue() const;
    // Store the bound (and hand it to the validator); the value and the display stay as they are.
    void setMinValue(double value);
    void setMaxValue(double value);
    void setStepValue(double value);

    QString text() const;
    QLineEdit* editor() const;
    QRect upButtonRect() const;
    QRect downButtonRect() const;

    QSize sizeHint() const override;
    bool eventFilter(QObject* object, QEvent* event) override;

public slots:
    virtual void setValue(double value);
    virtual void stepUp();
    virtual void stepDown();

signals:
    void valueChanged(double value);
    void valueChanged(const QString& valueText);

protected slots:
    void textChanged();

protected:
    virtual QString valueToText(double value) const;
    virtual double textToValue(bool* ok) const;
    virtual void refreshDisplay();
    virtual void applyEditedText();

    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Private;
    Private* d;
};
