/*
 * Switches the session's plan mode while the outermost KeyedReads lives, with nested ones counted
 * in g_depth.
 */
#include "StatementPlans.h"

#include "DbError.h"
#include "KoruQuery.h"
#include "SharedConnection.h"

namespace {
int g_depth = 0;

void setPlanMode(const char* mode)
{
    const SharedConnection* shared = SharedConnection::Current();
    if (!shared || !shared->Connected())
        return;
    // The destructor comes through here too, and an exception leaving it would end the program.
    try {
        TKoruQuery q;
        q.Add(QStringLiteral("SELECT SET_CONFIG('plan_cache_mode', '%1', FALSE) AS PCM").arg(QLatin1String(mode)));
        q.Open();
    } catch (const DbError&) {
        // The statements then run as they would without this scope.
    }
}
}

// Compares before raising the count, so only the object that finds 0 is outermost.
KeyedReads::KeyedReads() : m_outermost(g_depth++ == 0)
{
    if (m_outermost)
        setPlanMode("force_generic_plan");
}

KeyedReads::~KeyedReads()
{
    --g_depth;
    if (m_outermost)
        setPlanMode(kPlanEveryRun);
}
