/*
 * Holds the program's single service table, created on first call.
 */
#include "editor/EditorParts.h"

TBrnEditorServices& EditorServices()
{
    static TBrnEditorServices services;
    return services;
}
