$cle = 'HKLM:\SYSTEM\CurrentControlSet\Control\SecureBoot\State'
$type = $env:firmware_type
if ([string]::IsNullOrEmpty($type)) {
  if (Test-Path $cle) { $type = 'UEFI' } else { $type = 'Unknown' }
}
Write-Output "firmware_type=$type"
try {
  $sb = [string]((Get-ItemProperty -Path $cle -Name 'UEFISecureBootEnabled' -ErrorAction Stop).UEFISecureBootEnabled)
} catch {
  $sb = 'unavailable'
}
Write-Output "secureboot=$sb"
$hb = 'unset'
try {
  $alim = Get-ItemProperty -Path 'HKLM:\SYSTEM\CurrentControlSet\Control\Session Manager\Power' -ErrorAction Stop
  if ($alim.PSObject.Properties.Name -contains 'HiberbootEnabled') { $hb = [string]$alim.HiberbootEnabled }
} catch {
  $hb = 'unset'
}
Write-Output "hiberboot=$hb"
