try {
  $etat = (& manage-bde -status 2>&1 | Out-String)
} catch {
  $etat = ''
}
if ([string]::IsNullOrEmpty($etat)) {
  try {
    $etat = Get-WmiObject -Namespace 'root\CIMV2\Security\MicrosoftVolumeEncryption' -Class 'Win32_EncryptableVolume' -ErrorAction Stop |
      Select-Object DriveLetter,ProtectionStatus | Format-List | Out-String
  } catch {
    $etat = 'unavailable'
  }
}
Write-Output $etat
