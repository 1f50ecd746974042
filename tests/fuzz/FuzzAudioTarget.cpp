/*
 * Fuzzing entry point that hands each input to the audio file opening check.
 */
#include "FuzzEntryPoints.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    return sorvanta_fuzz::openAudioFile (data, size);
}
