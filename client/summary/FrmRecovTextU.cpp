/*
 * Puts two sets of five texts side by side, one tab per text, so that the user can compare them
 * and copy parts by hand. The constructor fills the memos from its arguments, and nothing is read
 * again afterwards. Deleting asks first, then emits discarded and closes. The window touches no
 * file itself, so the opener has to act on that signal.
 */
#include "FrmRecovTextU.h"
#include "KoruWidgets.h"
#include "MsgU.h"
#include "SummaryMemoU.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The widget starts without a parent; the layout takes over the memo, and the splitter later takes
// over the column.
QWidget* column(const QString& caption, QPlainTextEdit* memo)
{
    auto* w = new QWidget;
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(CaptionLabel(caption));
    box->addWidget(memo);
    return w;
}
}

TFrmRecovText::TFrmRecovText(const SummaryTexts& saved, const AutosaveSet& recovered, QWidget* parent) : TFrmOBase(parent)
{
    setObjectName(QStringLiteral("FrmRecovText"));
    setWindowTitle(QStringLiteral("前回異常終了時の入力内容"));
    setWindowFlags(Qt::Window);
    resize(900, 600);
    struct Pair {
        const char* name;
        QString saved;
        QString recovered;
    };
    // The position here is the index used throughout: entry 2, 退院時状況, fills memSaved[2] and
    // memRecovered[2], named memSaved2 and memRecovered2, on the third tab.
    const Pair pairs[5] = {{"入院までの経過", saved.nyubefkeika, recovered.nyubefkeika},
        {"入院経過", saved.nyukeika, recovered.nyukeika}, {"退院時状況", saved.taijouho, recovered.taijouho},
        {"退院時投薬", saved.taiyaku, recovered.taiyaku}, {"退院時方針", saved.taihou, recovered.taihou}};
    auto* lead = new QLabel(QStringLiteral("サマリは前回の入力の後に他の端末で更新されたため、入力内容は反映していません。\n"
                                           "必要な部分をコピーしてください。"));
    lead->setObjectName(QStringLiteral("lblLead"));
    Body()->addWidget(lead);
    pgcText = new QTabWidget;
    pgcText->setObjectName(QStringLiteral("pgcText"));
    for (int i = 0; i < 5; ++i) {
        const Pair& p = pairs[i];
        memSaved[i] = new QPlainTextEdit;
        memRecovered[i] = new QPlainTextEdit;
        for (QPlainTextEdit* m : {memSaved[i], memRecovered[i]}) {
            m->setReadOnly(true);
            // setReadOnly sets the interaction flags itself, so this has to follow it; in the
            // other order the selection by keyboard would be lost.
            m->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        }
        setMemoText(memSaved[i], p.saved);
        setMemoText(memRecovered[i], p.recovered);
        memSaved[i]->setObjectName(QStringLiteral("memSaved%1").arg(i));
        memRecovered[i]->setObjectName(QStringLiteral("memRecovered%1").arg(i));
        auto* split = new QSplitter(Qt::Horizontal);
        split->addWidget(column(QStringLiteral("保存されている内容"), memSaved[i]));
        split->addWidget(column(QStringLiteral("前回異常終了時の入力内容"), memRecovered[i]));
        // A text that differs is marked on its tab, so none is overlooked.
        const bool differs = MemoText(memSaved[i]) != MemoText(memRecovered[i]);
        pgcText->addTab(split, QString::fromUtf8(p.name) + (differs ? QStringLiteral("＊") : QString()));
    }
    Body()->addWidget(pgcText, 1);
    auto* buttons = new QHBoxLayout;
    bbtnDiscard = new QPushButton(QStringLiteral("入力内容を削除"));
    bbtnDiscard->setObjectName(QStringLiteral("bbtnDiscard"));
    bbtnClose = new QPushButton(QStringLiteral("閉じる"));
    bbtnClose->setObjectName(QStringLiteral("bbtnClose"));
    buttons->addStretch();
    buttons->addWidget(bbtnDiscard);
    buttons->addWidget(bbtnClose);
    Body()->addLayout(buttons);
    connect(bbtnDiscard, &QPushButton::clicked, this, &TFrmRecovText::bbtnDiscardClick);
    connect(bbtnClose, &QPushButton::clicked, this, &QWidget::close);
}

void TFrmRecovText::bbtnDiscardClick()
{
    if (!Msg::Question(QStringLiteral("前回異常終了時の入力内容を削除します。\r\n削除すると元に戻せませんがよろしいですか？"),
            Msg::Harmless::No))
        return;
    // Emitted before closing, so a directly connected slot runs while the window is still open.
    // Answering No, or using 閉じる, emits nothing.
    emit discarded();
    close();
}
