#include "FiniteParameters.h"

#include <atomic>
#include <cmath>
#include <type_traits>

namespace
{
// The framework's parameters store their value in a private atomic, in a private setValue that a
// derived class can replace but not call, so a value cannot be refused before it is stored
// there. An explicit instantiation is the one place where C++ lets code name a private member:
// these hand out pointers to the three atomics, so that the refusing setValue below stores a
// finite value where and as the framework's own does.
template <typename Tag, typename Tag::Pointer member>
struct ExposeStoredValue
{
    friend typename Tag::Pointer storedValueOf (Tag) { return member; }
};

struct FloatValue
{
    using Pointer = std::atomic<float> juce::AudioParameterFloat::*;
    friend Pointer storedValueOf (FloatValue);
};

struct ChoiceValue
{
    using Pointer = std::atomic<float> juce::AudioParameterChoice::*;
    friend Pointer storedValueOf (ChoiceValue);
};

struct BoolValue
{
    using Pointer = std::atomic<float> juce::AudioParameterBool::*;
    friend Pointer storedValueOf (BoolValue);
};

template struct ExposeStoredValue<FloatValue, &juce::AudioParameterFloat::value>;
template struct ExposeStoredValue<ChoiceValue, &juce::AudioParameterChoice::value>;
template struct ExposeStoredValue<BoolValue, &juce::AudioParameterBool::value>;

// Every value refused by any parameter of this module, so that an idle telling costs one load.
std::atomic<uint32_t> refusals { 0 };

struct RefusesNonFinite
{
    // Set by a refusal; cleared when the host is told the value kept.
    std::atomic<bool> hostToBeTold { false };
    // Between the begin and the end of a change gesture (the user's, on the message thread).
    std::atomic<bool> inGesture { false };
};

template <typename Base, typename Stored>
class FiniteOnly final : public Base, public RefusesNonFinite, private juce::AudioProcessorParameter::Listener
{
public:
    template <typename... Args>
    explicit FiniteOnly (Args&&... args) : Base (std::forward<Args> (args)...)
    {
        this->addListener (this);
    }

    ~FiniteOnly() override { this->removeListener (this); }

private:
    void setValue (float normalised) override
    {
        if (! std::isfinite (normalised))
        {
            hostToBeTold.store (true, std::memory_order_release);
            refusals.fetch_add (1, std::memory_order_acq_rel);
            return;
        }

        auto& stored = this->*storedValueOf (Stored {});

        if constexpr (std::is_same_v<Base, juce::AudioParameterBool>)
        {
            stored = normalised;
            this->valueChanged (this->get());
        }
        else if constexpr (std::is_same_v<Base, juce::AudioParameterChoice>)
        {
            stored = this->convertFrom0to1 (normalised);
            this->valueChanged (this->getIndex());
        }
        else
        {
            stored = this->convertFrom0to1 (normalised);
            this->valueChanged (this->get());
        }
    }

    void parameterValueChanged (int, float) override {}

    void parameterGestureChanged (int, bool starting) override
    {
        inGesture.store (starting, std::memory_order_relaxed);
    }
};
} // namespace

std::unique_ptr<juce::AudioParameterFloat> makeFiniteFloat (const juce::ParameterID& id, const juce::String& name,
                                                            juce::NormalisableRange<float> range, float defaultValue,
                                                            const juce::AudioParameterFloatAttributes& attributes)
{
    return std::make_unique<FiniteOnly<juce::AudioParameterFloat, FloatValue>> (id, name, range, defaultValue, attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeFiniteBool (const juce::ParameterID& id, const juce::String& name,
                                                          bool defaultValue)
{
    return std::make_unique<FiniteOnly<juce::AudioParameterBool, BoolValue>> (id, name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> makeFiniteChoice (const juce::ParameterID& id, const juce::String& name,
                                                              const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<FiniteOnly<juce::AudioParameterChoice, ChoiceValue>> (id, name, choices, defaultIndex);
}

void tellHostValuesKept (juce::AudioProcessor& processor, uint32_t& seen)
{
    // A refusal marks its parameter before it counts, so one counted after this load is found
    // now or at the next call.
    const auto counted = refusals.load (std::memory_order_acquire);

    if (counted == seen)
        return;

    bool allTold = true;

    for (auto* parameter : processor.getParameters())
    {
        auto* refusing = dynamic_cast<RefusesNonFinite*> (parameter);

        if (refusing == nullptr || ! refusing->hostToBeTold.load (std::memory_order_acquire))
            continue;

        if (refusing->inGesture.load (std::memory_order_relaxed))
        {
            allTold = false;
            continue;
        }

        // Cleared before the value is read: a refusal from now on marks it again.
        refusing->hostToBeTold.store (false, std::memory_order_release);
        const float kept = parameter->getValue();

        // Told, not set: a newer value that the host hands over meanwhile stays.
        parameter->beginChangeGesture();
        parameter->sendValueChangedMessageToListeners (kept);
        parameter->endChangeGesture();

        if (parameter->getValue() != kept)
        {
            refusing->hostToBeTold.store (true, std::memory_order_release);
            allTold = false;
        }
    }

    if (allTold)
        seen = counted;
}
