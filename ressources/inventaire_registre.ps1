
$k = @(
  'HKLM:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\*',
  'HKLM:\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall\*',
  'HKCU:\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\*')
$l = @(Get-ItemProperty -Path $k -ErrorAction SilentlyContinue |
  Where-Object { $_.DisplayName -and -not $_.SystemComponent -and -not $_.ParentKeyName -and -not $_.ParentDisplayName } |
  Sort-Object DisplayName -Unique |
  ForEach-Object { @{ nom = [string]$_.DisplayName; version = [string]$_.DisplayVersion; editeur = [string]$_.Publisher } })
Write-Output '<<<J'
ConvertTo-Json -InputObject $l -Compress
Write-Output 'J>>>'
