#pragma once
#include "KoruQuery.h"
#include "MessageRules.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

// What the message list shows.
struct MessageFilter {
    MessageView view = MessageView::Inbox;
    bool unreadOnly = false;
    QString subject; // "contains", as typed; empty: no filter
    QString body;
};

// One row of D_MESS with the names of both parties.
struct MessageRecord {
    int messno = 0;
    QString ruserid;
    QString rusernm;
    QString suserid;
    QString susernm;
    QDateTime sdtm;
    QString kenmei;
    QString naiyo;
    int lblkbn = 0;
    int kflg = 0;
};

// A message as the composing window sends it.
struct MessageDraft {
    QString senderId;
    QStringList recipients; // in the order chosen
    QString subject;
    QString body; // as typed; stored without its trailing blanks
    bool urgent = false;
};

// Filter of the recipient picker.
struct RecipientFilter {
    QDate today;
    int jtyp = -1; // -1: every job type
    QString kana; // "contains"; empty: no filter
};

// Statements on D_MESS. Each throws DbError.
namespace MessageStore {
// The list of the user's inbox or outbox, newest number first.
TRowSet LoadList(const QString& userId, const MessageFilter& f);
std::optional<MessageRecord> Read(int messno, const QString& ruserid);
// Sets the read mark while the row is still unread; false when it was read
// already or is gone (its send cancelled). It runs before the row is read
// for showing: a cancel that comes after it finds the row read and keeps it,
// and one that came before leaves nothing to show.
bool MarkRead(int messno, const QString& ruserid);
void MarkRecipientDeleted(int messno, const QString& ruserid);
void MarkSenderDeleted(int messno, const QString& ruserid);
// Removes the row only while the recipient has not read it; false when it
// was read (or is gone) by the time the statement ran.
bool CancelUnread(int messno, const QString& ruserid);
// Sends the message: one row per recipient under one new number, all in one
// transaction. The number is taken under a lock held until the commit, so two
// workstations sending at once take different numbers instead of one of them
// failing on the key. Throws TransactionBusy when another transaction is open
// on the connection. Returns the number.
int Send(const MessageDraft& d);
// The user's unread, undeleted messages: how many, and how many of them are
// urgent; both stay as given when the count reads nothing.
void CountUnread(const QString& userId, int* count, int* urgent);
// Users valid on the filter's day, with their job type's name.
TRowSet LoadRecipients(const RecipientFilter& f);
}
