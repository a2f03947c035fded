#pragma once
// The GLSL of the renderer, written once for desktop GL 3.3 and GLES 3.0: only the #version line
// differs, and the program that compiles them puts it in front. One lit shader does every 3D
// surface (sun with a shadow map, hemisphere ambient, up to eight point lights, fog); the shadow
// shader writes depth only; the sky shader paints the gradient; the UI shader draws the canvases.

namespace tobbin::detail::shaders {

extern const char* const litVertex;
extern const char* const litFragment;
extern const char* const shadowVertex;
extern const char* const shadowFragment;
extern const char* const skyVertex;
extern const char* const skyFragment;
extern const char* const uiVertex;
extern const char* const uiFragment;

}  // namespace tobbin::detail::shaders
