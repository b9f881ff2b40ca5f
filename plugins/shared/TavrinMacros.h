/* Linkage of the engine's exported plug-in interface: C names with default
 * visibility, so that plug-ins and dlsym find them in the executable. */
#ifndef TavrinMacros_H
#define TavrinMacros_H

#ifdef __cplusplus
#define TAVRIN_EXTERN_C extern "C"
#define TAVRIN_EXTERN_C_BEGIN extern "C" {
#define TAVRIN_EXTERN_C_END }
#else
#define TAVRIN_EXTERN_C extern
#define TAVRIN_EXTERN_C_BEGIN
#define TAVRIN_EXTERN_C_END
#endif

#define TAVRIN_API __attribute__((visibility("default")))

#endif /* TavrinMacros_H */
