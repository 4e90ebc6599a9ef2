#pragma once
#include <QString>

// Which list a message is seen from; the reading window's FRSKBN.
enum class MessageView { Inbox = 0, Outbox = 1 };

// The column sizes a message is bound and checked with.
constexpr int kMessageSubjectLength = 50; // what the subject edit takes
constexpr int kMessageSubjectSize = 64; // the column
constexpr int kMessageBodySize = 600; // the column
constexpr int kUserIdSize = 24;

// The list's row key: the number as six digits, then the trimmed recipient.
QString MessageKey(int messno, const QString& ruserid);

// What the delete button does with a row of the list.
enum class MessageDelete {
    Refused, // an inbox row the user has not read yet
    MarkRecipientSide, // inbox: the recipient's flag
    MarkSenderSide, // outbox, read by the recipient: the sender's flag only
    CancelSend, // outbox, still unread: the row goes (while it stays unread)
};
MessageDelete DecideDelete(MessageView view, int kflg);

// Opening a message marks it read only from the inbox (and only while unread:
// the statement's own condition, see MessageStore::MarkRead).
bool MarksReadOnOpen(MessageView view);

// The body as stored: trailing blanks and control characters removed, line
// breaks as CR LF.
QString BodyToStore(const QString& typed);
// A body longer than the column holds is refused before sending, never cut.
bool BodyTooLong(const QString& typed);
// The refusal of a body that is too long.
QString BodyTooLongText();

// Job type filter of the recipient picker's combo item (全て, 医師, ＤＣ,
// その他): the code to match, or -1 for every job type.
int RecipientJobFilter(int comboIndex);
