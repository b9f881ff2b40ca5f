// Every built-in effect of a shader factory compiles and links on Mesa in
// every mask version and both program modes.
#include "Vex_GL.h"
#include "Vex_GLProgram.h"
#include "Vex_Program.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_ShaderResource.h"
#include "gl_test_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Vex;

namespace {

// "" when every version of the program links, else the failing versions.
std::string LinkFailures(Program* program)
{
    GLProgram gl;
    gl.Create(program);
    std::string failures;
    for (int version = Program::kMaskCount0; version <= Program::kMaskCount3; ++version) {
        gl.Bind((Program::Version)version);
        GLint linked = GL_FALSE;
        if (gl.GetName(version)) {
            glGetProgramiv(gl.GetName(version), GL_LINK_STATUS, &linked);
        }
        if (linked != GL_TRUE) {
            failures += " masks " + std::to_string(version);
        }
    }
    gl.Destroy();
    return failures;
}

} // namespace

TEST(EffectsGL, EveryBuiltInEffectLinksInEveryMaskVersionAndProgramMode)
{
    vextest::GLTestContext* context = vextest::GLTestContext::Get();
    ASSERT_NE(nullptr, context) << vextest::GLTestContext::Error();
    ShaderFactory factory(nullptr, ProgramHeader());
    ASSERT_NE(nullptr, factory.GetDefaultShader());
    const ShaderResource::ProgramMode modes[] = {ShaderResource::kDefault, ShaderResource::kTexCoordZ};
    for (ShaderResource::ProgramMode mode : modes) {
        EXPECT_EQ("", LinkFailures(factory.GetDefaultShader()->GetResource()->GetProgram(mode))) << "default";
    }
    int count = 0;
    for (int category = ShaderTypes::kCategoryFilter; category <= ShaderTypes::kCategoryGenerator; ++category) {
        int n = 0;
        const char* const* names = ShaderFactory::BuiltInEffects(category, n);
        for (int i = 0; i < n; ++i) {
            const std::string effect = std::string(ShaderTypes::StringForCategory(category)) + "." + names[i];
            // Graph effects are checked through the effects of their nodes
            // and their output's own program.
            std::unique_ptr<Shader> shader(factory.FindOrLoadInCategory(category, names[i]));
            ASSERT_NE(nullptr, shader) << effect;
            for (ShaderResource::ProgramMode mode : modes) {
                Program* program = shader->GetResource()->GetProgram(mode);
                ASSERT_NE(nullptr, program) << effect;
                EXPECT_EQ("", LinkFailures(program)) << effect << " in program mode " << mode;
            }
            ++count;
        }
    }
    EXPECT_EQ(51 + 29 + 9, count);
}
