// Shared OpenGL contexts, set before the application object exists.
#pragma once

// The video's GL widget moves into a full-screen window and back; shared
// contexts let it keep its resources across the move. Sharing makes Qt
// create a GL context at once, which on a machine without a GPU render node
// loads a software rasteriser (tens of MB, 100+ ms) for a surface that is
// never chosen there: share only where a GPU can render.
void ShareOpenGLContextsWhereGpu();
