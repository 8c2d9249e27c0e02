// The user's temporary folder as the system names it, and folders of ours in it: a real folder
// (not a junction or link) whose owner is this user.
#include "platform/temp_folder.h"

#include <aclapi.h>
#include <windows.h>

#include <vector>

#include "platform/windows/unfollowed_handle.h"
#include "platform/windows/wide_text.h"

namespace brevan::platform {
namespace {

using windows_os::OwnedHandle;

// The token's user, and the owner it gives new objects (an elevated administrator's files may
// belong to the Administrators group instead of the user).
std::vector<std::vector<BYTE>> OwnSids() {
  std::vector<std::vector<BYTE>> sids;
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return sids;
  const OwnedHandle token(raw);
  const auto query = [&](TOKEN_INFORMATION_CLASS kind) -> std::vector<BYTE> {
    DWORD size = 0;
    ::GetTokenInformation(token.get(), kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !::GetTokenInformation(token.get(), kind, buffer.data(), size, &size)) {
      return {};
    }
    return buffer;
  };
  const auto append = [&](PSID sid) {
    if (!sid || !::IsValidSid(sid)) return;
    const auto* bytes = static_cast<const BYTE*>(sid);
    sids.emplace_back(bytes, bytes + ::GetLengthSid(sid));
  };
  if (const auto user = query(TokenUser); !user.empty()) {
    append(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
  }
  if (const auto owner = query(TokenOwner); !owner.empty()) {
    append(reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner);
  }
  return sids;
}

bool IsOwnedByUs(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool ours = false;
  for (auto& sid : OwnSids()) {
    if (owner && ::EqualSid(owner, sid.data())) ours = true;
  }
  ::LocalFree(descriptor);
  return ours;
}

}  // namespace

std::string UserTempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return {};
  std::string folder = platform::windows_os::Utf8FromWide(std::wstring(buffer, length));
  // The user's own setting may point through a link; only that it is a folder matters here.
  const DWORD attributes = ::GetFileAttributesW(buffer);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

bool IsOwnFolder(const std::string& path) {
  const std::wstring name = windows_os::SystemPath(path);
  const OwnedHandle folder =
      windows_os::OpenUnfollowed(name, READ_CONTROL | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (!folder.ok()) return false;
  const auto facts = windows_os::FactsOf(folder.get());
  return facts && windows_os::IsFolder(*facts) && !windows_os::NameIsLink(name) &&
         IsOwnedByUs(folder.get());
}

bool ClaimOwnFolder(const std::string& path) {
  // The folder inherits the temporary folder's access rules, which keep other users out.
  if (!::CreateDirectoryW(windows_os::SystemPath(path).c_str(), nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return false;
  }
  return IsOwnFolder(path);
}

}  // namespace brevan::platform
