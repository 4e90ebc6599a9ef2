#include "FrmDspErrLogU.h"
#include "Cp932.h"
#include "KoruWidgets.h"
#include "MsgU.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

TFrmDspErrLog::TFrmDspErrLog(QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmDspErrLog"));
    setWindowTitle(QStringLiteral("退院サマリ作成支援"));
    memErrLog = new QPlainTextEdit(this);
    memErrLog->setObjectName(QStringLiteral("memErrLog"));
    memErrLog->setReadOnly(true);
    memErrLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    memErrLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memErrLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Body()->addWidget(memErrLog, 1);

    auto* strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("pnlButtons"));
    strip->setAutoFillBackground(true);
    QPalette pal = strip->palette();
    pal.setColor(QPalette::Window, QColor(224, 233, 254));
    strip->setPalette(pal);
    auto* buttons = new QHBoxLayout(strip);
    bbtnLogSave = CommandButton(strip, "bbtnLogSave", QStringLiteral("　保　存"), QStringLiteral("エラーログを保存します。"));
    bbtnClose = CommandButton(strip, "bbtnClose", QStringLiteral(" 閉じる"), QStringLiteral("エラーログ画面を閉じます。"));
    buttons->addStretch(1);
    buttons->addWidget(bbtnLogSave);
    buttons->addWidget(bbtnClose);
    Body()->addWidget(strip);

    connect(bbtnLogSave, &QPushButton::clicked, this, &TFrmDspErrLog::bbtnLogSaveClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
    resize(640, 480);
}

void TFrmDspErrLog::showEvent(QShowEvent* e)
{
    memErrLog->setPlainText(FslErrLog.join(QLatin1Char('\n')));
    TFrmOBase::showEvent(e);
}

void TFrmDspErrLog::bbtnLogSaveClick()
{
    QString path = FileDlg::SaveFileName(this, QStringLiteral("エラーログ保存"), QString(), QStringLiteral("エラーログ(*.txt)"));
    if (path.isEmpty())
        return;
    // A name typed without an extension is the text file the filter offers.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    // A text file of the workstation: code page 932, CR LF after every line.
    // The log quotes the imported file, which may hold characters code page
    // 932 lacks; such a log is written as UTF-8 with its mark instead of
    // losing them.
    QString text;
    for (const QString& line : memErrLog->toPlainText().split(QLatin1Char('\n')))
        text += line + QStringLiteral("\r\n");
    QStringList unencodable;
    QByteArray bytes = Cp932::Encode(text, &unencodable);
    if (!unencodable.isEmpty())
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        Msg::Error(QStringLiteral("エラーログを保存できませんでした。\r\n") + QDir::toNativeSeparators(path)
            + QStringLiteral("\r\n") + f.errorString());
}
