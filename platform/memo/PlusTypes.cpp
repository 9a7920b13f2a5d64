/*
 * Looks up a line break's characters as views of string literals, which never expire.
 */
#include "platform/memo/PlusTypes.h"

QStringView PlusLineBreakText(TPlusLineBreak kind)
{
    switch (kind) {
    case pbLFCR:
        return u"\n\r";
    case pbCR:
        return u"\r";
    case pbLF:
        return u"\n";
    case pbCRLF:
        break;
    }
    return u"\r\n";
}
