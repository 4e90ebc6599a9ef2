/*
 * Holds the one table of links, created empty on first use.
 */
#include "EditorServicesU.h"

TEditorLinks& EditorServices()
{
    static TEditorLinks links;
    return links;
}
