#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <memory>

// The framework's number, choice and switch parameters, except that each refuses a NaN or
// infinite normalised value where it arrives, before any conversion: the value stored stays as
// it was, and no thread ever reads a non-finite one. A host hands values over on the audio
// thread and on its UI thread, a restored state on any thread.
std::unique_ptr<juce::AudioParameterFloat> makeFiniteFloat (const juce::ParameterID& id, const juce::String& name,
                                                            juce::NormalisableRange<float> range, float defaultValue,
                                                            const juce::AudioParameterFloatAttributes& attributes);
std::unique_ptr<juce::AudioParameterBool> makeFiniteBool (const juce::ParameterID& id, const juce::String& name,
                                                          bool defaultValue);
std::unique_ptr<juce::AudioParameterChoice> makeFiniteChoice (const juce::ParameterID& id, const juce::String& name,
                                                              const juce::StringArray& choices, int defaultIndex);

// A parameter refuses silently, but the framework then tells every listener the value it was
// handed: the widgets show the parameter's own value instead (finiteValueFor), and the host,
// whose copy may now hold the refused value, is told the value kept by this.
//
// Call it on the host's UI thread only: the VST3 wrapper tells the host from whichever thread
// the framework takes for its message thread, and on Linux that is the host's UI thread only
// while an editor is attached to the host's run loop; so the editor calls it, and until one is
// open the telling waits. Each parameter that refused a value since it was last told is told
// the value it holds at that moment, inside a change gesture of its own, unless the user holds
// a gesture on it; that one, and one whose value moved while it was told, is told at a later
// call. `seen` is the caller's own record between calls; a call with nothing new costs one
// atomic load.
void tellHostValuesKept (juce::AudioProcessor& processor, uint32_t& seen);
