#pragma once

#include <QString>

namespace qmc {

// A person shown in the drawer's founder and developer dialogs.
struct PersonSettings
{
    QString name;
    QString role;
    QString bio;
    // A resource path (":/assets/...") or a file path of the photo.
    QString photo;
    QString websiteUrl;
    QString socialUrl;

    bool operator==(const PersonSettings &) const = default;
};

struct ContactSettings
{
    QString institutePhone;
    QString instituteWebsite;
    QString developerSupportPhone;

    bool operator==(const ContactSettings &) const = default;
};

// The settings of one installation: where the backend is and what the drawer and footer say.
// Loaded once at start-up by InstallationSettingsLoader; never shown in the interface.
struct InstallationSettings
{
    QString backendUrl;
    QString anonKey;
    QString adminEmail;
    // Identifies the app to the Windows notification centre; 8-4-4-4-12 hexadecimal digits.
    QString notificationActivatorGuid;
    PersonSettings founder;
    PersonSettings developer;
    ContactSettings contact;

    bool operator==(const InstallationSettings &) const = default;
};

} // namespace qmc
