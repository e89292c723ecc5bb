[Net.ServicePointManager]::SecurityProtocol = [Net.ServicePointManager]::SecurityProtocol -bor [Net.SecurityProtocolType]::Tls12
Install-PackageProvider -Name NuGet -MinimumVersion 2.8.5.201 -Force -Scope AllUsers | Out-Null
Install-Module -Name Microsoft.WinGet.Client -Repository PSGallery -Force -Scope AllUsers -AllowClobber | Out-Null
Import-Module Microsoft.WinGet.Client
try {
Repair-WinGetPackageManager -AllUsers -Force -Latest -ErrorAction Stop | Out-Null
Write-Output 'REPARE'
} catch {
Write-Output ('ERREUR ' + $_.Exception.Message)
}
