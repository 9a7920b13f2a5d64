// The exported entries of brnTools.so.

#include "libs/encoder/brnToolsIntf.h"

#include "platform/com/ComServer.h"

namespace {

const TComClassInfo kClasses[] = {
    {CLASS_brnToolsObj, u"brnTools.brnToolsObj", u"brnToolsObj Object", &OvNewClassFactory<TbrnToolsObj>},
};

// Every object and dialog is gone when its call ends: nothing to free here.
void ShutdownLibrary() {}

} // namespace

OV_COM_SERVER(kClasses, ShutdownLibrary)
