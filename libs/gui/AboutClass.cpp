/*
 * Draws the about box as two rounded panels above a Close button. The panels are ordinary parent
 * widgets whose layouts hold the labels, so paintEvent draws only the background and the labels
 * paint themselves on top. The constructor fills the layouts first and then freezes the window at
 * the size they ask for.
 */
#include "libs/gui/AboutClass.h"

#include "core/routines/ExeVersionU.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TRoundedPaintBox::TRoundedPaintBox(const QColor& outline, QWidget* parent)
    : QWidget(parent)
    , m_outline(outline)
{
}

void TRoundedPaintBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An antialiased one-pixel outline is sharp only along pixel centres, hence the half-pixel
    // inset below: a width of 300 is drawn from 0.5 to 299.5.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(m_outline);
    painter.setBrush(palette().color(QPalette::Button));
    // A corner size of 6 is a radius of 3.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
}

QString TAboutForm::BuildText(const QString& version)
{
    return QStringLiteral("(BUILD %1)").arg(version);
}

TAboutForm::TAboutForm(const QString& version, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About..."));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);

    // The note lists blue first: $A4A0A0 is red A0, green A0, blue A4.
    const QColor frame(0xA0, 0xA0, 0xA4); // $A4A0A0
    auto* top = new TRoundedPaintBox(frame, this);
    top->setObjectName(QStringLiteral("PaintBox1"));
    auto* name = new QLabel(QStringLiteral("Orvanta"), top);
    name->setObjectName(QStringLiteral("Label1"));
    // Starts from the label's own font, so only size and weight differ from the dialog's.
    QFont big = name->font();
    big.setPointSize(18);
    big.setBold(true);
    name->setFont(big);
    m_version = new QLabel(BuildText(version.isEmpty() ? GetExeVersionString() : version), top);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(12, 10, 12, 10);
    topLayout->addWidget(name, 0, Qt::AlignHCenter);
    topLayout->addWidget(m_version, 0, Qt::AlignHCenter);

    auto* bottom = new TRoundedPaintBox(frame, this);
    bottom->setObjectName(QStringLiteral("PaintBox2"));
    auto* second = new QLabel(QStringLiteral("Orvanta"), bottom);
    second->setObjectName(QStringLiteral("Label2"));
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(12, 8, 12, 8);
    bottomLayout->addWidget(second, 0, Qt::AlignHCenter);

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeBtn"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(bottom);
    layout->addLayout(buttons);
    // Must follow the layouts, since sizeHint is taken from them; the width is at least 300 and
    // the height is whatever they need.
    setFixedSize(sizeHint().expandedTo(QSize(300, 0)));
}
