/*
 * Gives every hook of the delegate interface an empty body, so that a derived class overrides just
 * the hooks it needs and the rest can still be called with no effect; the defaulted destructor is
 * defined out of line with them.
 */
#include "Vex_RuntimeDelegate.h"

namespace Vex {

void MRuntimeDelegate::DidInitLuaLibraries(const Runtime&) const {}
void MRuntimeDelegate::WillLoadMain(const Runtime&) const {}
void MRuntimeDelegate::DidLoadMain(const Runtime&) const {}
void MRuntimeDelegate::WillReadConfig(const Runtime&, lua_State*) const {}
void MRuntimeDelegate::DidLoadConfig(const Runtime&, lua_State*) const {}
void MRuntimeDelegate::DidInitializeDisplay(const Runtime&, lua_State*) const {}
void MRuntimeDelegate::WillSuspend(const Runtime&) const {}
void MRuntimeDelegate::DidSuspend(const Runtime&) const {}
void MRuntimeDelegate::WillResume(const Runtime&) const {}
void MRuntimeDelegate::DidResume(const Runtime&) const {}
void MRuntimeDelegate::WillDestroy(const Runtime&) const {}
MRuntimeDelegate::~MRuntimeDelegate() = default;

} // namespace Vex
