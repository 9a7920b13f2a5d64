/*
 * Converts identifiers between text and GUID at run time, with the same ParseGuid that OvGuid uses
 * at compile time, so both accept the same forms.
 */
#include "platform/com/ComTypes.h"

bool GuidFromString(QStringView text, GUID* guid)
{
    // Parsed into a local, so *guid changes only on success.
    GUID parsed;
    if (!OvComDetail::ParseGuid(text, parsed))
        return false;
    *guid = parsed;
    return true;
}

QString GuidToString(const GUID& guid)
{
    return QString::asprintf("{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(guid.Data1),
                             unsigned(guid.Data2), unsigned(guid.Data3), unsigned(guid.Data4[0]),
                             unsigned(guid.Data4[1]), unsigned(guid.Data4[2]), unsigned(guid.Data4[3]),
                             unsigned(guid.Data4[4]), unsigned(guid.Data4[5]), unsigned(guid.Data4[6]),
                             unsigned(guid.Data4[7]));
}
