#pragma once
// The GL API of the back end. A desktop build reaches GL through libepoxy, which finds the entry
// points of desktop GL 3.3 or GLES 3.0 at run time, whichever context the window made. A
// GLES-only build (TOBBIN_GLES_ONLY, as a phone's must be) compiles against the GLES 3.0 header
// alone and links libGLESv2: a call that only desktop GL has does not compile there, and no
// desktop GL library is linked.

#if TOBBIN_GLES_ONLY
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
