// Nothing of its own: the target that holds a precompiled header
// (cmake/Precompiled.h) for the targets of the build to share.
