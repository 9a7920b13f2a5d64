// The exported entries of brnGUI.so.

#include "libs/gui/GUIIntfU.h"

#include "platform/com/ComServer.h"

namespace {

const TComClassInfo kClasses[] = {
    {CLASS_CoGUI, u"brnGUI.CoGUI", u"CoGUI Object", &OvNewClassFactory<TCoGUI>},
};

} // namespace

OV_COM_SERVER(kClasses, ShutdownGuiLibrary)
