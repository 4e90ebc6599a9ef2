#include "MessageRules.h"
#include "TextTrim.h"

#include <QList>

QString MessageKey(int messno, const QString& ruserid)
{
    return QStringLiteral("%1").arg(messno, 6, 10, QLatin1Char('0')) + ruserid.trimmed();
}

MessageDelete DecideDelete(MessageView view, int kflg)
{
    if (view == MessageView::Inbox)
        return kflg == 0 ? MessageDelete::Refused : MessageDelete::MarkRecipientSide;
    return kflg != 0 ? MessageDelete::MarkSenderSide : MessageDelete::CancelSend;
}

bool MarksReadOnOpen(MessageView view) { return view == MessageView::Inbox; }

QString BodyToStore(const QString& typed)
{
    // Every other text of the system keeps its line breaks as CR LF.
    QString body = TrimTrailing(typed);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    body.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return body;
}

bool BodyTooLong(const QString& typed)
{
    // Counted as the column counts: a character outside the basic plane is one.
    return BodyToStore(typed).toUcs4().size() > kMessageBodySize;
}

QString BodyTooLongText() { return QStringLiteral("内容は%1文字以内で入力してください。").arg(kMessageBodySize); }

int RecipientJobFilter(int comboIndex)
{
    switch (comboIndex) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 9;
    default:
        return -1;
    }
}
