#include "libvqt/vqt/button_pair.h"

#include <QHBoxLayout>
#include <QPushButton>

VqtButtonPair::VqtButtonPair(QWidget* parent, const char* name)
    : QWidget(parent)
{
    if (name)
        setObjectName(QString::fromUtf8(name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    accept_ = new QPushButton(this);
    accept_->setObjectName(QStringLiteral("b_accept"));
    reject_ = new QPushButton(this);
    reject_->setObjectName(QStringLiteral("b_reject"));
    layout->addWidget(accept_);
    layout->addWidget(reject_);
    accept_->setDefault(true);
    connect(accept_, &QPushButton::clicked, this, &VqtButtonPair::accept);
    connect(reject_, &QPushButton::clicked, this, &VqtButtonPair::reject);
}

VqtButtonPair::~VqtButtonPair() = default;

QString VqtButtonPair::acceptText() const
{
    return accept_->text();
}

void VqtButtonPair::setAcceptText(const QString& text)
{
    accept_->setText(text);
}

QString VqtButtonPair::rejectText() const
{
    return reject_->text();
}

void VqtButtonPair::setRejectText(const QString& text)
{
    reject_->setText(text);
}

void VqtButtonPair::setAcceptVisible(bool visible)
{
    accept_->setVisible(visible);
}

void VqtButtonPair::setRejectVisible(bool visible)
{
    reject_->setVisible(visible);
}

void VqtButtonPair::setButtonsEnabled(bool acceptEnabled, bool rejectEnabled)
{
    accept_->setEnabled(acceptEnabled);
    reject_->setEnabled(rejectEnabled);
}

void VqtButtonPair::accept()
{
    emit accepted();
}

void VqtButtonPair::reject()
{
    emit rejected();
}
