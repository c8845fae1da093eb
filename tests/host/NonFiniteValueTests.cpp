// NaN and infinity from a host, with the editor open in a real window: through the edit
// controller, and through the processor's parameter changes while the transport plays.

#include "HostedPlugin.h"
#include "support/TestDisplay.h"
#include "support/Watchdog.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// The host's transport. While it plays, the VST3 wrapper takes values only from the processor's
// parameter changes; stopped, the controller hands them to the module at once.
struct Transport : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = false;
};

// A parameter of each kind, and a finite value for it away from its default.
struct ParameterCase
{
    const char* name;
    const char* id;
    float normalised;
};

const ParameterCase parameterCases[] {
    { "Output", "output", 0.25f },            // a number: -12 dB
    { "Phase", "phasemode", 1.0f },           // a choice that changes the latency: Linear Phase
    { "Oversampling", "oversample", 1.0f },   // 4x
    { "Band 1 Type", "b0_type", 4.0f / 6.0f }, // High Cut
    { "Bypass", "bypass", 1.0f },             // a switch
};

class HostedNonFinite : public HostedPlugin
{
protected:
    void SetUp() override
    {
        HostedPlugin::SetUp();
        ASSERT_NE (plugin, nullptr);
        prepare();
    }

    void TearDown() override
    {
        if (plugin != nullptr)
            plugin->releaseResources();
    }

    // A fresh instance, prepared to play with the transport.
    void renew()
    {
        plugin = create();
        ASSERT_NE (plugin, nullptr);
        prepare();
    }

    void prepare()
    {
        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (48000.0, 512);
    }

    void block()
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        plugin->processBlock (buffer, midi);
    }

    // A value as the host hands it over: to the controller at once, and to the processor with
    // the next block when the transport plays.
    void hand (juce::AudioProcessorParameter& parameter, float normalised)
    {
        parameter.setValue (normalised);
        if (transport.playing)
            block();
    }

    // The raw value the module itself holds, read from the state it saves.
    float moduleValue (const juce::String& id)
    {
        float value = notANumber;
        withModuleState (*plugin, [&] (const juce::MemoryBlock& state) {
            if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
                for (auto* p : xml->getChildWithTagNameIterator ("PARAM"))
                    if (p->getStringAttribute ("id") == id)
                        value = (float) p->getDoubleAttribute ("value", notANumber);
            return state;
        });
        return value;
    }

    Transport transport;
};
} // namespace

// Each kind of parameter keeps its value through NaN, +Inf and -Inf, and the host's copy ends
// on that value, with the host's message thread still running.
TEST_F (HostedNonFinite, EveryKindKeepsItsValueAndTheHostsCopyEndsOnIt)
{
    SKIP_WITHOUT_DISPLAY();

    for (const auto& c : parameterCases)
    {
        for (const float bad : { notANumber, infinity, -infinity })
        {
            for (const bool playing : { false, true })
            {
                SCOPED_TRACE (juce::String (c.name) + " = " + juce::String (bad)
                              + (playing ? ", the processor's changes" : ", the controller"));
                renew();
                transport.playing = playing;
                block();

                auto* parameter = parameterNamed (c.name);
                ASSERT_NE (parameter, nullptr);
                hand (*parameter, c.normalised);
                const float kept = moduleValue (c.id);
                ASSERT_FALSE (std::isnan (kept));

                PluginWindow window (plugin->createEditorIfNeeded());
                {
                    const watchdog::ScopeLimit limit ("the host's message thread after a non-finite value");
                    pumpMessagesFor (100);
                    hand (*parameter, bad);
                    for (int i = 0; i < 8; ++i)
                    {
                        if (playing)
                            block();
                        pumpMessagesFor (40);
                    }
                }

                // The wrapper's controller takes an infinity as the end of the range before the
                // module sees it, and tells nobody: the host's own copy is its own then.
                if (std::isinf (bad) && ! playing)
                {
                    const float taken = moduleValue (c.id);
                    hand (*parameter, bad > 0 ? 1.0f : 0.0f);
                    EXPECT_EQ (moduleValue (c.id), taken);
                    continue;
                }

                EXPECT_EQ (moduleValue (c.id), kept);
                EXPECT_FLOAT_EQ (parameter->getValue(), c.normalised) << "the host's copy";
            }
        }
    }
}

// A host that hands over NaN every other block while it plays: each parameter ends on the last
// finite value the host handed over, and so does the host's copy.
TEST_F (HostedNonFinite, NaNEveryOtherBlockEndsOnTheHostsLastFiniteValue)
{
    SKIP_WITHOUT_DISPLAY();
    transport.playing = true;
    block();
    PluginWindow window (plugin->createEditorIfNeeded());

    for (const auto& c : parameterCases)
    {
        SCOPED_TRACE (c.name);
        auto* parameter = parameterNamed (c.name);
        ASSERT_NE (parameter, nullptr);
        hand (*parameter, c.normalised);
        const float expected = moduleValue (c.id);

        for (const float v : { 0.0f, notANumber, 0.5f, notANumber, c.normalised, notANumber })
        {
            hand (*parameter, v);
            pumpMessagesFor (20);
        }
        pumpMessagesFor (120);

        EXPECT_EQ (moduleValue (c.id), expected);
        EXPECT_FLOAT_EQ (parameter->getValue(), c.normalised) << "the host's copy";
    }
}
