#pragma once

namespace velserver {

// Addresses the server answers, after its base URL.
namespace StorePaths {
inline constexpr const char *Service = "/ws/server.php";
// The page a download link leads to; it names the file address below.
inline constexpr const char *DownloadPage = "/ws/download.php";
inline constexpr const char *DownloadPageKey = "ticket";
// The client finds this text on the download page and fetches the package.
inline constexpr const char *File = "/ws/at.php";
inline constexpr const char *FileKey = "file";
inline constexpr const char *ImagesPrefix = "/images/";
inline constexpr const char *BuyPrefix = "/store/apps/applications/";
} // namespace StorePaths

} // namespace velserver
