#pragma once

#include "core/state/provider_key.h"

#include <memory>
#include <utility>

namespace qmc::detail {

// Shared part of every provider kind: the body (or notifier factory), whether the provider is
// auto-dispose, and its identity. Copies of a provider are the same provider; a family hands out
// handles whose identity is the family plus the argument.
template<class BodyT>
class ProviderDefinition
{
public:
    using Body = BodyT;

    [[nodiscard]] const ProviderKey &key() const { return m_key; }
    [[nodiscard]] bool isAutoDispose() const { return m_shared->autoDispose; }
    [[nodiscard]] const Body &body() const { return m_shared->body; }

protected:
    ProviderDefinition(Body body, bool autoDispose)
        : m_shared(std::make_shared<const Shared>(Shared {std::move(body), autoDispose})), m_key {
                                                                                               m_shared.get(), nullptr}
    { }
    ProviderDefinition(ProviderKey key, Body body, bool autoDispose)
        : m_shared(std::make_shared<const Shared>(Shared {std::move(body), autoDispose})), m_key(std::move(key))
    { }

private:
    struct Shared
    {
        Body body;
        bool autoDispose = false;
    };

    std::shared_ptr<const Shared> m_shared;
    ProviderKey m_key;
};

// Marks the constructor a family uses to hand out one of its members.
struct FamilyMemberTag
{
};

} // namespace qmc::detail
