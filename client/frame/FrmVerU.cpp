/*
 * Shows a small fixed-size box with a name the caller supplies through SetName and the version
 * built into the program, centred over the window that opened it.
 */
#include "FrmVerU.h"
#include "KoruWidgets.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLabel* whiteLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignCenter);
    // A label leaves its background unpainted by default, so the white set below would not show
    // without this.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setMargin(8);
    return l;
}
}

// KORU_VERSION must be a string literal at compile time; QStringLiteral accepts no variable.
QString TFrmVer::ProductVersion() { return QStringLiteral(KORU_VERSION); }

TFrmVer::TFrmVer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmVer"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KoruColor::Cream());
    setPalette(pal);
    lblName = whiteLabel(this, "lblName");
    lblVer = whiteLabel(this, "lblVer");
    lblVer->setText(ProductVersion());
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblName);
    lay->addWidget(lblVer);
    lay->addWidget(btnOK, 0, Qt::AlignHCenter);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
}

void TFrmVer::SetName(const QString& name)
{
    lblName->setText(name);
    // The fixed size also becomes the new minimum, so a later, shorter name does not shrink the
    // window below it.
    setFixedSize(sizeHint().expandedTo(minimumSize()));
}

void TFrmVer::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (QWidget* owner = parentWidget()) {
        const QRect r = owner->window()->frameGeometry();
        // An owner frame of 800x600 at (100,100) has its centre at (499,399); a 360x120 dialog
        // subtracts (179,59) and lands at (320,340).
        move(r.center() - rect().center());
    }
}
