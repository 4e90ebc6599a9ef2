/*
 * Holds finished statements for reuse: Take removes an entry from the hash, so a running statement
 * belongs to its caller alone, and Give puts it back. Forget raises the generation, which makes
 * Give free statements that were still out at that moment.
 */
#include "PreparedStatements.h"

#include <QVariant>

PreparedStatements& PreparedStatements::Instance()
{
    static PreparedStatements cache;
    return cache;
}

QSqlQuery* PreparedStatements::Take(const QString& sql)
{
    const auto it = m_idle.find(sql);
    if (it == m_idle.end())
        return nullptr;
    QSqlQuery* q = it->query;
    m_idle.erase(it);
    return q;
}

void PreparedStatements::Give(const QString& sql, QSqlQuery* q, quint64 generation)
{
    if (generation != m_generation || m_idle.contains(sql)) {
        delete q;
        return;
    }
    q->finish();
    // Values stay bound to a statement until the next run; a megabyte
    // array of an import should not wait there.
    const int bound = int(q->boundValues().size());
    for (int i = 0; i < bound; ++i)
        q->bindValue(i, QVariant());
    if (m_idle.size() >= kCapacity) {
        // Scans for the smallest lastUse: with 200 idle statements, the one given back longest ago
        // is freed before the new one goes in.
        auto oldest = m_idle.begin();
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        delete oldest->query;
        m_idle.erase(oldest);
    }
    m_idle.insert(sql, Idle{q, ++m_clock});
}

void PreparedStatements::Forget()
{
    for (const Idle& i : std::as_const(m_idle))
        delete i.query;
    m_idle.clear();
    ++m_generation;
}
