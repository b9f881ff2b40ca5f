// The shell every effect program is built on, the default kernel (texture
// times vertex colour) and the colour kernel (vertex colour only), with a
// helper that assembles a program from a shell, a kernel and a precision header.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Program.h"

namespace Vex {

class ShaderResource;

struct DefaultShaders {
    static const char kVertexShell[];
    static const char kFragmentShell[];
    static const char kDefaultVertexKernel[];
    static const char kDefaultFragmentKernel[];
    static const char kColorFragmentKernel[];

    // A program (header + shell + kernel) adopted by a new shader resource,
    // which owns it. The caller owns the resource.
    static ShaderResource* NewShaderResource(Vex_Allocator* allocator, const char* name, const char* vertexKernel,
        const char* fragmentKernel, const ProgramHeader& header);

    static ShaderResource* NewDefault(Vex_Allocator* allocator, const ProgramHeader& header = ProgramHeader());
    static ShaderResource* NewColor(Vex_Allocator* allocator, const ProgramHeader& header = ProgramHeader());
};

} // namespace Vex
