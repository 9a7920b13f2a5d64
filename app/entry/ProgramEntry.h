#pragma once

// The program from its start to its end:
//  1. the automation server's registration switches (then the program ends);
//  2. the instance test: the instance folder's lock tells whether another
//     instance runs; a start that must hand over sends its files (made
//     absolute) to the running instance and ends, or, when none answers
//     within a few seconds, goes on as an instance of its own with them;
//  3. the application object, the single instances, the main window, the
//     socket on which later starts reach this instance, the event loop;
//  4. everything freed in the reverse order.

#include <functional>

class TAppServices;
class TBrnMainForm;

struct TProgramHooks
{
    // After the single instances are made, before the main window.
    std::function<void(TAppServices&)> ServicesReady;
    // After the main window is made, before it shows.
    std::function<void(TBrnMainForm&)> WindowReady;
    // How long a start that must hand over tries to reach the running one.
    int HandOffRetryMs = 3000;
};

int OrvantaMain(int argc, char* argv[], const TProgramHooks& hooks = {});
