/*
 * Passes one mute state and one enabled state on to a list of shared targets; a target is brought
 * to the current state on joining, and later changes reach it through the setters.
 */
#include "Audio/ZSAudioInterruptTargetGroup.h"

#include <algorithm>

ZSAudioInterruptTargetGroup::ZSAudioInterruptTargetGroup()
{
    children_.reserve(32);
}

void ZSAudioInterruptTargetGroup::addAudioInterruptTarget(std::shared_ptr<ZSAudioInterruptTarget> target)
{
    if (!target)
        return;
    target->setMute(mute_);
    target->setEnabled(enabled_);
    children_.push_back(std::move(target));
}

void ZSAudioInterruptTargetGroup::removeAudioInterruptTarget(const ZSAudioInterruptTarget* target)
{
    // Matches by address, so a target that was added twice loses both entries.
    std::erase_if(children_, [&](const auto& child) { return child.get() == target; });
}

void ZSAudioInterruptTargetGroup::setMute(bool mute)
{
    // A repeated value returns early and so does not overwrite a child that was changed directly.
    if (mute == mute_)
        return;
    mute_ = mute;
    for (const auto& child : children_)
        child->setMute(mute);
}

void ZSAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    for (const auto& child : children_)
        child->setEnabled(enabled);
}
