#pragma once

#include <QHashFunctions>

#include <concepts>
#include <cstddef>
#include <memory>
#include <typeinfo>

namespace qmc {

// A family argument picks one instance of a family provider. Two arguments that compare equal
// must select the same instance, so the argument has to be a value type with == and qHash
// (QString, int, a record with both defined, ...).
template<class A>
concept FamilyArgument = std::copy_constructible<A> && std::equality_comparable<A> && requires(const A &a)
{
    {
        qHash(a, std::size_t {0})
        } -> std::convertible_to<std::size_t>;
};

namespace detail {

class FamilyArgBase
{
public:
    virtual ~FamilyArgBase() = default;
    [[nodiscard]] virtual bool equals(const FamilyArgBase &other) const = 0;
    [[nodiscard]] virtual std::size_t hash() const = 0;
};

template<FamilyArgument A>
class FamilyArg final : public FamilyArgBase
{
public:
    explicit FamilyArg(A value) : m_value(std::move(value)) { }

    [[nodiscard]] bool equals(const FamilyArgBase &other) const override
    {
        // Every instance of one family has the same argument type; the check only guards misuse.
        const auto *same = dynamic_cast<const FamilyArg<A> *>(&other);
        return same && same->m_value == m_value;
    }
    [[nodiscard]] std::size_t hash() const override { return qHash(m_value, std::size_t {0}); }

private:
    A m_value;
};

// Identity of a provider instance: the definition it comes from plus, for a family, its argument.
struct ProviderKey
{
    const void *id = nullptr;
    std::shared_ptr<const FamilyArgBase> argument;

    bool operator==(const ProviderKey &other) const
    {
        if (id != other.id)
            return false;
        if (argument == other.argument)
            return true;
        return argument && other.argument && argument->equals(*other.argument);
    }
};

struct ProviderKeyHash
{
    std::size_t operator()(const ProviderKey &key) const
    {
        return qHashMulti(0, key.id, key.argument ? key.argument->hash() : std::size_t {0});
    }
};

// Marks the constructors through which the provider kinds and Family make definitions; pages
// declare providers through each kind's own constructors and static functions.
struct DefinitionTag
{
};

} // namespace detail
} // namespace qmc
