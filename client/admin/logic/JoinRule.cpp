/*
 * Runs work inside dmMAIN's transaction and ends it, even one begun earlier.
 */
#include "JoinRule.h"
#include "UntDM.h"

void RunJoined(const std::function<void()>& work)
{
    if (!dmMAIN->inTransaction())
        dmMAIN->begin();
    try {
        work();
        dmMAIN->commit();
    } catch (...) {
        dmMAIN->rollback();
        throw;
    }
}
