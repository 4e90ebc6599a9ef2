#include "StatementPlans.h"

#include "DbError.h"
#include "KoruQuery.h"
#include "UntDM.h"

namespace {
int g_depth = 0;

void setPlanMode(const char* sql)
{
    if (!dmMAIN || !dmMAIN->Connected())
        return;
    try {
        TKoruQuery q;
        q.Add(QLatin1String(sql));
        q.Open();
    } catch (const DbError&) {
        // The statements then run as they would without this scope.
    }
}
}

KeyedReads::KeyedReads() : m_outermost(g_depth++ == 0)
{
    if (m_outermost)
        setPlanMode("SELECT SET_CONFIG('plan_cache_mode', 'force_generic_plan', FALSE) AS PCM");
}

KeyedReads::~KeyedReads()
{
    --g_depth;
    if (m_outermost)
        setPlanMode("SELECT SET_CONFIG('plan_cache_mode', 'force_custom_plan', FALSE) AS PCM");
}
