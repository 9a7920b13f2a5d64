// Only here so that the precompiled-header donor targets have something to build.
