/*
 * Ties a transaction on dmMAIN to a scope, with m_open telling whether the guard must still end
 * it.
 */
#include "TransactionGuard.h"
#include "UntDM.h"

TransactionBusy::TransactionBusy() : std::runtime_error(Text().toStdString()) { }

QString TransactionBusy::Text() { return QStringLiteral("データ使用中のため登録できません。"); }

TransactionGuard::TransactionGuard(Mode mode)
{
    if (dmMAIN->inTransaction()) {
        if (mode == Mode::Busy)
            throw TransactionBusy();
        if (mode == Mode::Join) {
            m_open = true;
            return;
        }
    }
    dmMAIN->begin();
    m_open = true;
}

TransactionGuard::~TransactionGuard()
{
    // After a joined guard has ended the transaction, the outer one still calls this; dmMAIN then
    // finds none open and returns.
    if (m_open)
        dmMAIN->rollback();
}

void TransactionGuard::commit()
{
    // Cleared first, so a commit that throws is not followed by another rollback from the
    // destructor.
    m_open = false;
    dmMAIN->commit();
}

void TransactionGuard::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    dmMAIN->rollback();
}

void RunJoined(const std::function<void()>& work)
{
    TransactionGuard tx(TransactionGuard::Mode::Join);
    work();
    tx.commit();
}
